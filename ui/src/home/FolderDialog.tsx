import { useEffect, useRef, useState } from "react";
import type { Folder } from "../api/types";
import { orderedTags } from "../stores/catalog";
import { catalogStore } from "../stores/catalogStore";
import { toastStore } from "../stores/toastStore";
import { toggled } from "../stores/toggled";
import { FolderIcon } from "../widgets/icons";
import { Modal } from "../widgets/Modal";
import { TagPicker } from "../widgets/TagPicker";

export const EMPTY_NAME_MESSAGE = "Name must not be empty";
const FOCUS_DELAY_MS = 50;

export type FolderDialogMode =
  | { kind: "new"; parent: Folder | null }
  | { kind: "edit"; folder: Folder };

/** Creates a folder in the current one, or renames and re-tags an existing folder. */
export function FolderDialog({ mode, onClose }: { mode: FolderDialogMode; onClose: () => void }) {
  const editing = mode.kind === "edit" ? mode.folder : null;
  const [name, setName] = useState(editing?.name ?? "");
  const [tagIds, setTagIds] = useState<string[]>(editing?.tag_ids ?? []);
  const input = useRef<HTMLInputElement>(null);
  const tags = catalogStore((state) => state.tags);
  const tagOrder = catalogStore((state) => state.tagOrder);

  useEffect(() => {
    const timer = setTimeout(() => input.current?.focus(), FOCUS_DELAY_MS);
    return () => clearTimeout(timer);
  }, []);

  const submit = async () => {
    const trimmed = name.trim();
    if (trimmed === "") {
      toastStore.getState().notify(EMPTY_NAME_MESSAGE, "error");
      return;
    }
    const catalog = catalogStore.getState();
    if (editing) {
      const parentId = catalog.folders.find((f) => f.id === editing.id)?.parent_id ?? null;
      await catalog
        .updateFolder(editing.id, { name: trimmed, parent_id: parentId, tag_ids: tagIds })
        .catch((error) => console.error("Failed to update folder:", error));
    } else {
      const parentId = mode.kind === "new" ? (mode.parent?.id ?? null) : null;
      await catalog
        .createFolder({ name: trimmed, parent_id: parentId, tag_ids: tagIds })
        .catch((error) => console.error("Failed to create folder:", error));
    }
    onClose();
  };

  const parent = mode.kind === "new" ? mode.parent : null;
  return (
    <Modal
      title={editing ? "Edit Folder" : "New Folder"}
      subtitle={
        parent && (
          <span className="modal__context">
            <FolderIcon size="0.9rem" />
            {parent.name}
          </span>
        )
      }
      onClose={onClose}
      footer={
        <>
          <button type="button" className="btn btn--ghost" onClick={onClose}>
            Cancel
          </button>
          <button type="button" className="btn btn--primary" onClick={() => void submit()}>
            {editing ? "Save" : "Create"}
          </button>
        </>
      }
    >
      <input
        ref={input}
        className="field field--input"
        placeholder="Folder name"
        aria-label="Folder name"
        value={name}
        onChange={(event) => setName(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter") {
            event.preventDefault();
            void submit();
          }
        }}
      />
      {tags.length > 0 && (
        <TagPicker
          tags={orderedTags(tags, tagOrder)}
          selectedIds={tagIds}
          onToggle={(id) => setTagIds((was) => toggled(was, id))}
        />
      )}
    </Modal>
  );
}
