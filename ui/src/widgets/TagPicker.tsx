import { useState } from "react";
import type { Tag } from "../api/types";
import { catalogStore } from "../stores/catalogStore";
import { CheckIcon, SearchIcon } from "./icons";
import { TagCreator } from "./TagCreator";

export interface TagPickerProps {
  /** In the order to show them. */
  tags: readonly Tag[];
  selectedIds: readonly string[];
  onToggle: (tagId: string) => void;
}

/** Searchable list of tags to toggle, with a creator when none exist yet. */
export function TagPicker({ tags, selectedIds, onToggle }: TagPickerProps) {
  const [search, setSearch] = useState("");
  const needle = search.trim().toLowerCase();
  const shown = tags.filter((tag) => tag.name.toLowerCase().includes(needle));
  const createTag = catalogStore((state) => state.createTag);

  const create = async (name: string, color: string) => {
    await createTag({ name, color });
    const made = catalogStore.getState().tags.find((tag) => tag.name === name);
    if (made) onToggle(made.id);
  };

  return (
    <div className="tag-picker">
      <div className="tag-picker__heading">Tags</div>
      <label className="field field--compact">
        <SearchIcon size="0.95rem" className="field__icon" />
        <input
          className="field__input"
          placeholder="Search tags..."
          value={search}
          onChange={(event) => setSearch(event.target.value)}
        />
      </label>
      <div className="tag-picker__list" role="listbox" aria-multiselectable="true">
        {shown.map((tag) => {
          const selected = selectedIds.includes(tag.id);
          return (
            <button
              key={tag.id}
              type="button"
              role="option"
              aria-selected={selected}
              className={selected ? "tag-picker__row tag-picker__row--selected" : "tag-picker__row"}
              onClick={() => onToggle(tag.id)}
            >
              <span className="tag-dot" style={{ background: tag.color }} />
              <span className="tag-picker__name">{tag.name}</span>
              {selected && <CheckIcon size="0.9rem" className="tag-picker__check" />}
            </button>
          );
        })}
        {shown.length === 0 &&
          (tags.length === 0 ? (
            <div className="tag-picker__empty">
              <span>No tags yet.</span>
              <TagCreator onCreate={create} />
            </div>
          ) : (
            <div className="tag-picker__empty">No tags match your search.</div>
          ))}
      </div>
    </div>
  );
}
