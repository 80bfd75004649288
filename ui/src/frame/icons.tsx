import { Icon } from "../widgets/Icon";
import type { ToastType } from "../stores/toastStore";

export function ToastTypeIcon({ type }: { type: ToastType }) {
  switch (type) {
    case "success":
      return (
        <Icon>
          <circle cx="12" cy="12" r="10" />
          <path d="m8 12 3 3 5-6" />
        </Icon>
      );
    case "error":
      return (
        <Icon>
          <circle cx="12" cy="12" r="10" />
          <path d="M12 7v6" />
          <path d="M12 17h.01" />
        </Icon>
      );
    case "info":
      return (
        <Icon>
          <circle cx="12" cy="12" r="10" />
          <path d="M12 11v6" />
          <path d="M12 7h.01" />
        </Icon>
      );
  }
}

export function CloseIcon() {
  return (
    <Icon>
      <path d="M18 6 6 18" />
      <path d="m6 6 12 12" />
    </Icon>
  );
}
