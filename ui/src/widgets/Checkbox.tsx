import type { ReactNode } from "react";
import { CheckIcon } from "./icons";

/** A menu row with a tick box; the whole row toggles it. */
export function Checkbox({
  checked,
  onChange,
  children,
}: {
  checked: boolean;
  onChange: () => void;
  children: ReactNode;
}) {
  return (
    <label className={checked ? "check-row check-row--checked" : "check-row"}>
      <input type="checkbox" className="check-row__input" checked={checked} onChange={onChange} />
      <span className="check-row__box" aria-hidden="true">
        {checked && <CheckIcon size="0.7rem" />}
      </span>
      <span className="check-row__label">{children}</span>
    </label>
  );
}
