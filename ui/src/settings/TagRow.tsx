import { useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { useState } from "react";
import type { Tag } from "../api/types";
import { CheckIcon, ChevronDownIcon, ChevronUpIcon, GripIcon, EditIcon, TrashIcon, XIcon } from "../widgets/icons";
import { removeTag, saveTag } from "./tagActions";
import { TagSwatches } from "../widgets/TagSwatches";

export interface TagRowProps {
  tag: Tag;
  first: boolean;
  last: boolean;
  editing: boolean;
  onEdit: (id: string | null) => void;
  onMove: (id: string, step: -1 | 1) => void;
}

function TagEditor({ tag, onDone }: { tag: Tag; onDone: () => void }) {
  const [name, setName] = useState(tag.name);
  const [color, setColor] = useState(tag.color);
  const save = async () => {
    if (await saveTag(tag.id, name, color)) onDone();
  };
  return (
    <div className="settings-tag-row__editor">
      <input
        className="field field--input settings-tag-row__name-input"
        aria-label="Edit tag name"
        value={name}
        autoFocus
        onChange={(event) => setName(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter") void save();
          if (event.key === "Escape") onDone();
        }}
      />
      <TagSwatches value={color} onChange={setColor} />
      <button type="button" className="icon-button icon-button--accent" aria-label="Save tag" onClick={() => void save()}>
        <CheckIcon size="1rem" />
      </button>
      <button type="button" className="icon-button" aria-label="Cancel editing" onClick={onDone}>
        <XIcon size="1rem" />
      </button>
    </div>
  );
}

export function TagRow({ tag, first, last, editing, onEdit, onMove }: TagRowProps) {
  const { attributes, listeners, setNodeRef, setActivatorNodeRef, transform, transition, isDragging } =
    useSortable({ id: tag.id });
  return (
    <li
      ref={setNodeRef}
      className="settings-tag-row"
      data-dragging={isDragging || undefined}
      style={{ transform: CSS.Transform.toString(transform), transition }}
    >
      <button
        type="button"
        ref={setActivatorNodeRef}
        className="settings-tag-row__handle"
        {...attributes}
        {...listeners}
        aria-label={`Drag to reorder ${tag.name}`}
      >
        <GripIcon size="1rem" />
      </button>
      <span className="settings-tag-row__moves">
        <button
          type="button"
          className="icon-button icon-button--tiny"
          aria-label="Move tag up"
          disabled={first}
          onClick={() => onMove(tag.id, -1)}
        >
          <ChevronUpIcon size="0.8rem" />
        </button>
        <button
          type="button"
          className="icon-button icon-button--tiny"
          aria-label="Move tag down"
          disabled={last}
          onClick={() => onMove(tag.id, 1)}
        >
          <ChevronDownIcon size="0.8rem" />
        </button>
      </span>
      {editing ? (
        <TagEditor tag={tag} onDone={() => onEdit(null)} />
      ) : (
        <>
          <span className="settings-tag-row__dot" style={{ backgroundColor: tag.color }} />
          <span className="settings-tag-row__name">{tag.name}</span>
          <button type="button" className="btn btn--ghost btn--small" onClick={() => onEdit(tag.id)}>
            <EditIcon size="0.8rem" />
            Edit
          </button>
          <button
            type="button"
            className="icon-button icon-button--danger"
            aria-label={`Delete tag ${tag.name}`}
            onClick={() => void removeTag(tag)}
          >
            <TrashIcon size="1rem" />
          </button>
        </>
      )}
    </li>
  );
}
