import { useState } from "react";
import { TagSwatches } from "./TagSwatches";


const FIRST_COLOR = "#8b5cf6";

/** A link that opens into a name field and colour swatches. */
export function TagCreator({ onCreate }: { onCreate: (name: string, color: string) => Promise<void> }) {
  const [open, setOpen] = useState(false);
  const [name, setName] = useState("");
  const [color, setColor] = useState<string>(FIRST_COLOR);

  if (!open) {
    return (
      <button type="button" className="link-button" onClick={() => setOpen(true)}>
        Create first tag
      </button>
    );
  }

  const create = async () => {
    const trimmed = name.trim();
    if (trimmed === "") return;
    try {
      await onCreate(trimmed, color);
    } catch {
      return; // the creator stays open for another try
    }
    setName("");
    setOpen(false);
  };

  return (
    <div className="tag-creator">
      <input
        className="field field--input"
        placeholder="Tag name"
        autoFocus
        value={name}
        onChange={(event) => setName(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter") {
            event.preventDefault();
            void create();
          } else if (event.key === "Escape") {
            event.stopPropagation();
            setOpen(false);
          }
        }}
      />
      <TagSwatches value={color} onChange={setColor} />
      <div className="tag-creator__actions">
        <button type="button" className="btn btn--primary btn--small" onClick={() => void create()}>
          Create
        </button>
        <button type="button" className="btn btn--ghost btn--small" onClick={() => setOpen(false)}>
          Cancel
        </button>
      </div>
    </div>
  );
}
