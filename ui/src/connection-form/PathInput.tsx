import { openDialog } from "../shell/dialog";
import { toastStore } from "../stores/toastStore";

export interface PathInputProps {
  id: string;
  value: string | null | undefined;
  onChange: (value: string | null) => void;
  placeholder: string;
  browseLabel: "Browse" | "Browse…";
  /** The file-path field of SQLite ignores a failing dialog; the others say so. */
  quietFailure?: boolean;
}

/** A monospace path field with the native file picker beside it. */
export function PathInput({ id, value, onChange, placeholder, browseLabel, quietFailure }: PathInputProps) {
  const browse = async () => {
    try {
      const picked = await openDialog({ multiple: false, directory: false });
      if (picked) onChange(picked);
    } catch {
      if (!quietFailure) toastStore.getState().notify("File picker not available", "error");
    }
  };
  return (
    <div className="cf-path">
      <input
        id={id}
        className="field field--input field--mono"
        value={value ?? ""}
        placeholder={placeholder}
        spellCheck={false}
        onChange={(event) => onChange(event.target.value === "" ? null : event.target.value)}
      />
      <button type="button" className="btn" onClick={() => void browse()}>
        {browseLabel}
      </button>
    </div>
  );
}
