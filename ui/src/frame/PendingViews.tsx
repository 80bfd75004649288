import type { Connection, Folder, Tag } from "../api/types";
import { Modal } from "../widgets/Modal";

// Stand-ins for the views that arrive with their own work: each offers the
// way back, so the frame's navigation is complete today.

function Pending({ title, action, onAction }: { title: string; action: string; onAction: () => void }) {
  return (
    <section className="pending-view" aria-label={title}>
      <div className="pending-view__panel">
        <h1 className="pending-view__title">{title}</h1>
        <p className="pending-view__text">This screen is not available in this build yet.</p>
        <button type="button" className="btn btn--primary" onClick={onAction}>
          {action}
        </button>
      </div>
    </section>
  );
}

export interface ConnectionFormProps {
  defaultFolderId: string | null;
  prefilledConnectionString: string;
  folders: Folder[];
  tags: Tag[];
  onDone: () => void;
}

export function ConnectionFormSlot({ onDone }: ConnectionFormProps) {
  return <Pending title="New Connection" action="Back to connections" onAction={onDone} />;
}

export function SettingsSlot({ onClose }: { onClose: () => void }) {
  return <Pending title="Settings" action="Done" onAction={onClose} />;
}

export interface DbViewerProps {
  connectionId: string;
  onHome: () => void;
  onSettings: () => void;
}

export function DbViewerSlot({ onHome }: DbViewerProps) {
  return <Pending title="Database" action="Back to connections" onAction={onHome} />;
}

export function ConnectionEditDialogSlot({ onClose }: { connection: Connection; onClose: () => void }) {
  return (
    <Modal
      title="Edit Connection"
      onClose={onClose}
      width="narrow"
      footer={
        <button type="button" className="btn btn--primary" onClick={onClose}>
          Close
        </button>
      }
    >
      <p className="confirm__message">Editing connections is not available in this build yet.</p>
    </Modal>
  );
}
