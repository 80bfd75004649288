import { useState } from "react";
import { errorText } from "../shell/errorText";
import { queryHistoryStore } from "../stores/queryHistoryStore";
import { Modal } from "../widgets/Modal";
import { confirmRun, dismissRun, queryConfirmStore } from "./queryTabs";
import { confirmationExcerpt } from "./queryText";

/** Asks before a text that changes the database is run; the focus starts on Cancel, so Enter runs nothing. */
export function DestructiveQueryDialog() {
  const pending = queryConfirmStore((state) => state.pending);
  const statement = queryConfirmStore((state) => state.statement);
  if (pending === null) return null;
  return (
    <Modal
      title="Destructive Query"
      onClose={dismissRun}
      width="narrow"
      footer={
        <>
          <button type="button" className="btn btn--ghost" onClick={dismissRun} autoFocus>
            Cancel
          </button>
          <button type="button" className="btn btn--danger" onClick={confirmRun}>
            Execute
          </button>
        </>
      }
    >
      <p className="confirm__message">This query will modify your database. This action cannot be undone.</p>
      <pre className="query-confirm__code">{confirmationExcerpt(statement ?? pending)}</pre>
    </Modal>
  );
}

export interface SaveQueryDialogProps {
  connectionId: string;
  /** Reads the text at the moment of saving. */
  readText: () => string;
  onClose: () => void;
}

/** Names the current text, and optionally files it in a folder, as a saved query. */
export function SaveQueryDialog({ connectionId, readText, onClose }: SaveQueryDialogProps) {
  const [name, setName] = useState("");
  const [folder, setFolder] = useState("");
  const [message, setMessage] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);

  const save = async () => {
    const trimmed = name.trim();
    if (!trimmed) {
      setMessage("Name is required");
      return;
    }
    setSaving(true);
    try {
      await queryHistoryStore.getState().saveCurrentQuery(connectionId, trimmed, readText(), folder.trim());
      onClose();
    } catch (reason) {
      setMessage(errorText(reason) || "Save failed");
      setSaving(false);
    }
  };

  return (
    <Modal
      title="Save Query"
      subtitle="Save the current query for later use."
      onClose={onClose}
      width="narrow"
      footer={
        <>
          <button type="button" className="btn btn--ghost" onClick={onClose}>
            Cancel
          </button>
          <button type="button" className="btn btn--primary" disabled={saving} onClick={() => void save()}>
            {saving ? "Saving..." : "Save"}
          </button>
        </>
      }
    >
      <form
        className="save-query"
        onSubmit={(event) => {
          event.preventDefault();
          void save();
        }}
      >
        <label className="save-query__field">
          <span>Name</span>
          <input
            className="field--input"
            placeholder="Query name"
            value={name}
            aria-invalid={message === "Name is required" || undefined}
            onChange={(event) => {
              setName(event.target.value);
              setMessage(null);
            }}
          />
        </label>
        <label className="save-query__field">
          <span>Folder (optional)</span>
          <input className="field--input" placeholder="Folder" value={folder} onChange={(event) => setFolder(event.target.value)} />
        </label>
        {message && (
          <p className="save-query__error" role="alert">
            {message}
          </p>
        )}
      </form>
    </Modal>
  );
}
