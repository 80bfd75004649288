import { useState } from "react";
import { catalogStore } from "../stores/catalogStore";
import { viewStore } from "../stores/viewStore";
import { CheckIcon, FolderIcon } from "../widgets/icons";
import { Modal } from "../widgets/Modal";
import { moveTargets } from "./moveTargets";

const ROOT = "";

/** Moves the selection to a folder or the top level; a folder's own subtree is not offered. */
export function MoveDialog({ onClose }: { onClose: () => void }) {
  const selected = viewStore((state) => state.selectedItemIds);
  const folders = catalogStore((state) => state.folders);
  const [choice, setChoice] = useState<string | null>(null);
  const count = selected.length;
  const targets = moveTargets(folders, selected);

  const move = async () => {
    if (choice === null) return;
    await catalogStore
      .getState()
      .moveSelectionToFolder(selected, choice === ROOT ? null : choice)
      .catch((error) => console.error("Failed to move selection:", error));
    viewStore.getState().clearSelection();
    onClose();
  };

  const entry = (id: string, label: string) => (
    <button
      key={id || "root"}
      type="button"
      role="option"
      aria-selected={choice === id}
      className={choice === id ? "home-move-list__row home-move-list__row--chosen" : "home-move-list__row"}
      onClick={() => setChoice(id)}
    >
      <FolderIcon size="1rem" />
      <span className="home-move-list__name">{label}</span>
      {choice === id && <CheckIcon size="0.95rem" className="home-move-list__tick" />}
    </button>
  );

  return (
    <Modal
      title={`Move ${count} item${count === 1 ? "" : "s"} to folder`}
      onClose={onClose}
      footer={
        <>
          <button type="button" className="btn btn--ghost" onClick={onClose}>
            Cancel
          </button>
          <button type="button" className="btn btn--primary" disabled={choice === null} onClick={() => void move()}>
            Move
          </button>
        </>
      }
    >
      <div className="home-move-list" role="listbox" aria-label="Target folder">
        {entry(ROOT, "Root (no folder)")}
        {targets.map((folder) => entry(folder.id, folder.name))}
      </div>
    </Modal>
  );
}
