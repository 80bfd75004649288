import type { ReactNode } from "react";
import type { ToastType } from "../stores/toastStore";

// Small stroke icons drawn in the current text colour.
const STROKE = {
  fill: "none",
  stroke: "currentColor",
  strokeWidth: 2,
  strokeLinecap: "round",
  strokeLinejoin: "round",
} as const;

function Icon({ children, label }: { children: ReactNode; label?: string }) {
  return (
    <svg
      width="1.125rem"
      height="1.125rem"
      viewBox="0 0 24 24"
      {...STROKE}
      aria-hidden={label ? undefined : true}
      aria-label={label}
      role={label ? "img" : undefined}
    >
      {children}
    </svg>
  );
}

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
