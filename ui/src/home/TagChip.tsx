import type { Tag } from "../api/types";

/** A tag in its own colour; a click toggles it in the tag filter when offered. */
export function TagChip({ tag, onClick }: { tag: Tag; onClick?: () => void }) {
  // The tag's colour, shaded towards the theme's text so that it reads on its tint.
  const ink = `color-mix(in srgb, ${tag.color} var(--tint-share), var(--color-text))`;
  const style = {
    color: ink,
    borderColor: ink,
    background: `color-mix(in srgb, ${tag.color} 12%, transparent)`,
  };
  if (!onClick) {
    return (
      <span className="home-tag-chip" style={style}>
        {tag.name}
      </span>
    );
  }
  return (
    <button
      type="button"
      className="home-tag-chip home-tag-chip--button"
      style={style}
      onClick={(event) => {
        // Filtering by a tag must not also open the card it sits on.
        event.stopPropagation();
        onClick();
      }}
    >
      {tag.name}
    </button>
  );
}
