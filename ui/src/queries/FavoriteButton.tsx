import type { QueryHistoryEntry } from "../api/types";
import { StarIcon } from "../widgets/icons";

/** The star of a history entry; its click never opens the entry. */
export function FavoriteButton({ entry, onToggle }: { entry: QueryHistoryEntry; onToggle: () => void }) {
  return (
    <button
      type="button"
      className={entry.favorite ? "icon-button query-entry__star query-entry__star--on" : "icon-button query-entry__star"}
      aria-label={entry.favorite ? "Unfavorite" : "Favorite"}
      aria-pressed={entry.favorite}
      onClick={(event) => {
        event.stopPropagation();
        onToggle();
      }}
      onKeyDown={(event) => event.stopPropagation()}
    >
      <StarIcon size="0.9rem" filled={entry.favorite} />
    </button>
  );
}
