import { useEffect, useState } from "react";
import { onKeyringUnavailable } from "../api";
import { CircleAlertIcon } from "../widgets/icons";

export const KEYRING_NOTICE =
  "No keyring is running: the desktop's Secret Service (GNOME Keyring, KeePassXC or another) " +
  "could not be reached, so passwords can be neither saved nor read. Start one, then restart " +
  "Marovent.";

/** Says once per run, at the first keychain command that finds no Secret Service, why
 * passwords are not kept; each failure still reports itself where it happened. */
export function KeyringNotice() {
  const [state, setState] = useState<"unseen" | "shown" | "dismissed">("unseen");
  useEffect(() => onKeyringUnavailable(() => setState((s) => (s === "unseen" ? "shown" : s))), []);
  if (state !== "shown") return null;
  return (
    <div className="catalog-error" role="status">
      <span className="catalog-error__icon">
        <CircleAlertIcon />
      </span>
      <span className="catalog-error__text">{KEYRING_NOTICE}</span>
      <button type="button" className="catalog-error__retry" onClick={() => setState("dismissed")}>
        Dismiss
      </button>
    </div>
  );
}
