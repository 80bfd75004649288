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

/**
 * Asks once before something is done; Escape and the backdrop cancel. The
 * focus starts on the confirm button, or on Cancel when what it confirms
 * destroys something, so that a second Enter does not.
 */
export function ConfirmDialog({
  title,
  message,
  confirmLabel = "Confirm",
  confirmStyle = "plain",
  onConfirm,
  onCancel,
}: ConfirmDialogProps) {
  const destroys = confirmStyle === "danger";
  return (
    <Modal
      title={title}
      onClose={onCancel}
      width="narrow"
      footer={
        <>
          <button type="button" className="btn btn--ghost" onClick={onCancel} autoFocus={destroys}>
            Cancel
          </button>
          <button
            type="button"
            className={destroys ? "btn btn--danger" : "btn btn--primary"}
            onClick={onConfirm}
            autoFocus={!destroys}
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
