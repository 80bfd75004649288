import { toastStore } from "../stores/toastStore";
import type { ToastType } from "../stores/toastStore";
import { CircleAlertIcon, CircleCheckIcon, CircleInfoIcon, XIcon } from "../widgets/icons";
import "./toast.css";

const TYPE_ICONS = { success: CircleCheckIcon, error: CircleAlertIcon, info: CircleInfoIcon } as const;

function TypeIcon({ type }: { type: ToastType }) {
  const Glyph = TYPE_ICONS[type];
  return <Glyph />;
}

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
            <TypeIcon type={toast.type} />
          </span>
          <span className="toast__message">{toast.message}</span>
          <button
            type="button"
            className="toast__close"
            aria-label="Dismiss"
            onClick={() => dismiss(toast.id)}
          >
            <XIcon />
          </button>
        </div>
      ))}
    </div>
  );
}
