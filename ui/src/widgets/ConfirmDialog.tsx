import { Modal } from "./Modal";

export interface ConfirmDialogProps {
  title: string;
  message: string;
  confirmLabel?: string;
  /** "danger" draws the confirm button in red. */
  confirmStyle?: "plain" | "danger";
  onConfirm: () => void;
  onCancel: () => void;
}

/** Asks once before something is done; Escape and the backdrop cancel. */
export function ConfirmDialog({
  title,
  message,
  confirmLabel = "Confirm",
  confirmStyle = "plain",
  onConfirm,
  onCancel,
}: ConfirmDialogProps) {
  return (
    <Modal
      title={title}
      onClose={onCancel}
      width="narrow"
      footer={
        <>
          <button type="button" className="btn btn--ghost" onClick={onCancel}>
            Cancel
          </button>
          <button
            type="button"
            className={confirmStyle === "danger" ? "btn btn--danger" : "btn btn--primary"}
            onClick={onConfirm}
            autoFocus
          >
            {confirmLabel}
          </button>
        </>
      }
    >
      <p className="confirm__message">{message}</p>
    </Modal>
  );
}
