import { useEffect, useRef, useState } from "react";
import { Modal } from "../widgets/Modal";

export interface SessionPasswordPromptProps {
  open: boolean;
  connectionName: string;
  onConnect: (password: string) => void;
  onCancel: () => void;
}

/** Asks for the password of a connection whose keychain is off; it is kept for this session only. */
export function SessionPasswordPrompt({ open, connectionName, onConnect, onCancel }: SessionPasswordPromptProps) {
  const [password, setPassword] = useState("");
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (!open) return;
    setPassword("");
    field.current?.focus();
  }, [open]);
  if (!open) return null;

  const submit = () => {
    if (password !== "") onConnect(password);
  };
  return (
    <Modal
      title="Enter password"
      width="prompt"
      subtitle={`“${connectionName}” has keychain disabled. Enter the password for this session (it will not be saved).`}
      onClose={onCancel}
      footer={
        <>
          <button type="button" className="btn btn--ghost" onClick={onCancel}>
            Cancel
          </button>
          <button type="button" className="btn btn--primary" onClick={submit}>
            Connect
          </button>
        </>
      }
    >
      <input
        ref={field}
        className="field field--input"
        type="password"
        placeholder="Password"
        aria-label="Password"
        value={password}
        onChange={(event) => setPassword(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter") submit();
        }}
      />
    </Modal>
  );
}
