import { memo } from "react";
import type { Folder, Tag } from "../api/types";
import { CheckIcon, FolderIcon } from "../widgets/icons";
import { folderCountLabel, type FolderCounts } from "./homeGrid";
import { TagChip } from "./TagChip";

export interface FolderCardProps {
  folder: Folder;
  counts: FolderCounts;
  tagsById: ReadonlyMap<string, Tag>;
  selected: boolean;
  selectionActive: boolean;
  dropTarget: boolean;
  onEnter: (folderId: string) => void;
  onToggleSelect: (id: string) => void;
}

/** A folder of the grid: entering it, selecting it, and a drop target for connections. */
export const FolderCard = memo(function FolderCard(props: FolderCardProps) {
  const { folder, counts, tagsById, selected, selectionActive, dropTarget } = props;
  const tags = folder.tag_ids.flatMap((id) => {
    const tag = tagsById.get(id);
    return tag ? [tag] : [];
  });
  const classes = ["home-card", "home-folder-card"];
  if (selected) classes.push("home-card--selected");
  if (dropTarget) classes.push("home-card--drop-target");
  return (
    <div
      className={classes.join(" ")}
      data-drop-folder-id={folder.id}
      role="button"
      tabIndex={0}
      aria-label={folder.name}
      aria-pressed={selectionActive ? selected : undefined}
      onClick={() => (selectionActive ? props.onToggleSelect(folder.id) : props.onEnter(folder.id))}
      onKeyDown={(event) => {
        if (event.target === event.currentTarget && (event.key === "Enter" || event.key === " ")) {
          event.preventDefault();
          props.onEnter(folder.id);
        }
      }}
    >
      <button
        type="button"
        className="home-card__select"
        role="checkbox"
        aria-checked={selected}
        aria-label={`Select ${folder.name}`}
        onClick={(event) => {
          event.stopPropagation();
          props.onToggleSelect(folder.id);
        }}
      >
        {selected && <CheckIcon size="0.75rem" />}
      </button>
      <div className="home-folder-card__head">
        <span className="home-folder-card__icon">
          <FolderIcon size="1.25rem" />
        </span>
        <div className="home-folder-card__title">
          <div className="home-folder-card__name">
            {folder.name}
          </div>
          <div className="home-folder-card__counts">{folderCountLabel(counts)}</div>
        </div>
      </div>
      <div className="home-card__tags">
        {tags.map((tag) => (
          <TagChip key={tag.id} tag={tag} />
        ))}
      </div>
    </div>
  );
});
