import { useState } from "react";
import { EyeIcon, EyeOffIcon } from "../widgets/icons";

export interface PasswordInputProps {
  id?: string;
  value: string | null | undefined;
  onChange: (value: string | null) => void;
  placeholder?: string;
  toggle?: boolean;
}

/** A password field; emptying it means "not given". */
export function PasswordInput({ id, value, onChange, placeholder, toggle = false }: PasswordInputProps) {
  const [shown, setShown] = useState(false);
  return (
    <div className="cf-password">
      <input
        id={id}
        className="field field--input"
        type={shown ? "text" : "password"}
        value={value ?? ""}
        placeholder={placeholder}
        autoComplete="off"
        onChange={(event) => onChange(event.target.value === "" ? null : event.target.value)}
      />
      {toggle && (
        <button
          type="button"
          className="cf-password__toggle"
          aria-label={shown ? "Hide password" : "Show password"}
          onClick={() => setShown(!shown)}
        >
          {shown ? <EyeOffIcon size="1rem" /> : <EyeIcon size="1rem" />}
        </button>
      )}
    </div>
  );
}
