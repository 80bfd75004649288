import { useCallback, useState } from "react";
import type { Connection } from "../api/types";
import { catalogStore } from "../stores/catalogStore";
import { ConnectionFields } from "./ConnectionFields";
import { Modal } from "../widgets/Modal";
import { connectionInputOf, editFormState, type FormState } from "./formState";
import { PROVIDER_GUIDES, detectManagedProvider } from "./providers";
import { saveEditedConnection } from "./saveConnection";
import { testSavedConnection } from "./testConnection";
import { useMounted } from "./useMounted";
import "./connectionForm.css";

export interface ConnectionEditDialogProps {
  connection: Connection;
  open: boolean;
  onClose: () => void;
  onSaved: (updated: Connection) => void;
}

/** "Edit Connection": the saved record's fields; secrets left empty keep what is stored. */
export function ConnectionEditDialog({ connection, open, onClose, onSaved }: ConnectionEditDialogProps) {
  const folders = catalogStore((catalog) => catalog.folders);
  const tags = catalogStore((catalog) => catalog.tags);
  // Taken once: closing and reopening while mounted keeps the edits.
  const [state, setState] = useState<FormState>(() => editFormState(connection));
  const [testing, setTesting] = useState(false);
  const [saving, setSaving] = useState(false);
  const mounted = useMounted();
  const patch = useCallback((changes: Partial<FormState>) => setState((s) => ({ ...s, ...changes })), []);
  if (!open) return null;

  const provider = detectManagedProvider(connection.host);
  const urlNote = provider && (
    <p className="cf-note">{PROVIDER_GUIDES[provider].label} requires SSL — enable it under SSH / SSL.</p>
  );

  const test = async () => {
    setTesting(true);
    try {
      await testSavedConnection(connection.id, connectionInputOf(state, false), mounted);
    } finally {
      setTesting(false);
    }
  };

  const save = async () => {
    if (state.name.trim() === "") return;
    setSaving(true);
    try {
      const updated = await saveEditedConnection(connection.id, connectionInputOf(state, false));
      if (updated) {
        onSaved(updated);
        onClose();
      }
    } finally {
      setSaving(false);
    }
  };

  return (
    <Modal
      title="Edit Connection"
      width="wide"
      onClose={onClose}
      footer={
        <>
          <button type="button" className="btn btn--ghost" disabled={testing} onClick={() => void test()}>
            {testing ? "Testing..." : "Test"}
          </button>
          <button type="button" className="btn btn--primary" disabled={saving} onClick={() => void save()}>
            {saving ? "Saving..." : "Save"}
          </button>
        </>
      }
    >
      <ConnectionFields
        state={state}
        patch={patch}
        folders={folders}
        tags={tags}
        onConnectionString={(text) => patch({ connection_string: text })}
        urlNote={urlNote}
      />
    </Modal>
  );
}
