import { useState } from "react";
import { errorText } from "../shell/errorText";
import { queryHistoryStore } from "../stores/queryHistoryStore";
import { tabIsOn, tabStore } from "../stores/tabStore";
import { workspaceStore } from "../stores/workspaceStore";
import { ConfirmDialog } from "../widgets/ConfirmDialog";
import { Modal } from "../widgets/Modal";
import { closeConfirmStore, confirmCloseTab, confirmRun, dismissRun, keepTabOpen, queryConfirmStore } from "./queryTabs";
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

/** Asks before a query tab whose text is not saved is closed; the focus starts on Cancel. */
export function UnsavedQueryDialog() {
  const tabId = closeConfirmStore((state) => state.tabId);
  const target = workspaceStore((state) => state.target);
  const tab = tabStore((state) => state.tabs.find((t) => t.id === tabId));
  // Asked only while the tab is on show.
  if (!tab || !tabIsOn(tab, target)) return null;
  return (
    <ConfirmDialog
      title="Unsaved Query"
      message={`"${tab.table}" holds text that is not saved. Closing the tab discards it.`}
      confirmLabel="Close Tab"
      confirmStyle="danger"
      onConfirm={confirmCloseTab}
      onCancel={keepTabOpen}
    />
  );
}

export interface SaveQueryDialogProps {
  connectionId: string;
  /** Reads the text at the moment of saving. */
  readText: () => string;
  /** The text that was saved, once it is. */
  onSaved: (text: string) => void;
  onClose: () => void;
}

/** Names the current text, and optionally files it in a folder, as a saved query. */
export function SaveQueryDialog({ connectionId, readText, onSaved, onClose }: SaveQueryDialogProps) {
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
      const text = readText();
      await queryHistoryStore.getState().saveCurrentQuery(connectionId, trimmed, text, folder.trim());
      onSaved(text);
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
          if (!saving) void save();
        }}
        // Enter in either field saves: with two fields and no submit button a form does not submit.
        onKeyDown={(event) => {
          if (event.key !== "Enter" || event.nativeEvent.isComposing || !(event.target instanceof HTMLInputElement)) return;
          event.preventDefault();
          if (!saving) void save();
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
