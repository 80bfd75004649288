import { toastStore } from "../stores/toastStore";
import { CloseIcon, ToastTypeIcon } from "./icons";
import "./toast.css";

/** The posted toasts, newest last, bottom right above everything else. */
export function ToastStack() {
  const notifications = toastStore((state) => state.notifications);
  const dismiss = toastStore((state) => state.dismiss);
  if (notifications.length === 0) return null;
  return (
    <div className="toast-stack" aria-live="polite">
      {notifications.map((toast) => (
        <div
          key={toast.id}
          className={`toast toast--${toast.type}`}
          role={toast.type === "error" ? "alert" : "status"}
          data-toast-type={toast.type}
        >
          <span className="toast__icon">
            <ToastTypeIcon type={toast.type} />
          </span>
          <span className="toast__message">{toast.message}</span>
          <button
            type="button"
            className="toast__close"
            aria-label="Dismiss"
            onClick={() => dismiss(toast.id)}
          >
            <CloseIcon />
          </button>
        </div>
      ))}
    </div>
  );
}
