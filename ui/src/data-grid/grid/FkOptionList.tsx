import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import type { ColumnInfo } from "../../api/types";
import type { EditorMove } from "../model/cellEditor";
import { matchingOptions, type FkChoices } from "../model/fkOptions";
import { placeDropdown } from "../model/popoverPlace";

export interface FkOptionListProps {
  column: ColumnInfo;
  choices: FkChoices;
  initial: string;
  /** The search starts with a character typed on the cell: kept, not selected. */
  typed?: boolean;
  /** Gets the chosen key's text; an empty text for NULL. */
  onCommit: (text: string, move: EditorMove) => void;
  onCancel: (move: EditorMove) => void;
  /** Why the text last entered could not be taken, shown at the head of the list. */
  error?: string | null;
}

const LIST_WIDTH = 360;
// As the style sheet caps it.
const LIST_MAX_REM = 16;
const listMaxHeight = () => LIST_MAX_REM * (parseFloat(getComputedStyle(document.documentElement).fontSize) || 16);

/**
 * A search field over the referenced rows; Enter takes the first match, or the typed text. Tab
 * does the same once something was typed, and otherwise only moves on: a key passed over must
 * not become the first option that happens to contain it.
 */
export function FkOptionList({ column, choices, initial, typed = false, onCommit, onCancel, error = null }: FkOptionListProps) {
  const [query, setQuery] = useState(initial);
  const field = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLUListElement>(null);
  const [place, setPlace] = useState<{ left: number; top: number; maxHeight: number } | null>(null);
  const shown = matchingOptions(choices.options, query);

  useEffect(() => {
    const element = field.current;
    element?.focus();
    if (typed) element?.setSelectionRange(element.value.length, element.value.length);
    else element?.select();
  }, [typed]);
  // The list lives in the page's body, placed in window coordinates against its field: inside
  // a row moved by a transform, a fixed box would be moved by the row's offset a second time.
  // It follows the field as the grid scrolls or the window changes.
  useLayoutEffect(() => {
    const reposition = () => {
      const box = field.current?.getBoundingClientRect();
      if (!box || !list.current) return;
      // The height the content asks for, whatever room it was last given.
      const wanted = Math.min(list.current.scrollHeight, listMaxHeight());
      const next = placeDropdown(box, LIST_WIDTH, wanted, window.innerWidth || 1200, window.innerHeight || 800);
      setPlace((was) => (was && was.left === next.left && was.top === next.top && was.maxHeight === next.maxHeight ? was : next));
    };
    reposition();
    window.addEventListener("resize", reposition);
    window.addEventListener("scroll", reposition, true);
    return () => {
      window.removeEventListener("resize", reposition);
      window.removeEventListener("scroll", reposition, true);
    };
  }, [shown.length, error]);

  return (
    <div className="grid-editor">
      <input
        ref={field}
        className="grid-editor__field"
        aria-label="Search foreign key options"
        aria-invalid={error ? true : undefined}
        placeholder={choices.placeholder || "Search…"}
        value={query}
        onChange={(e) => setQuery(e.target.value)}
        onKeyDown={(event) => {
          event.stopPropagation();
          if (event.key === "Escape") {
            event.preventDefault();
            onCancel(null);
          } else if (event.key === "Enter") {
            event.preventDefault();
            onCommit(shown[0]?.value ?? query, null);
          } else if (event.key === "Tab") {
            event.preventDefault();
            const move = event.shiftKey ? "previous" : "next";
            if (query === initial && !typed) onCancel(move);
            else onCommit(shown[0]?.value ?? query, move);
          }
        }}
      />
      {createPortal(
      <ul
        ref={list}
        className="fk-options"
        role="listbox"
        aria-label={`Options for ${column.name}`}
        data-keep-clear=""
        style={place ?? { visibility: "hidden" }}
      >
        {error && (
          <li className="fk-options__error" role="alert">
            {error}
          </li>
        )}
        {column.is_nullable && (
          <li role="option" aria-selected={false} className="fk-options__item" onMouseDown={() => onCommit("", null)}>
            <em>NULL</em>
          </li>
        )}
        {shown.length === 0 && <li className="fk-options__empty">No matches</li>}
        {shown.map((option) => (
          <li
            key={option.value}
            role="option"
            aria-selected={false}
            className="fk-options__item"
            title={option.label}
            onMouseDown={() => onCommit(option.value, null)}
          >
            {option.cells.length === 0
              ? option.label
              : option.cells.slice(0, 4).map(([name, text]) => (
                  <span key={name} className="fk-options__cell">
                    {text === "" ? <em>NULL</em> : text}
                  </span>
                ))}
          </li>
        ))}
      </ul>,
      document.body,
      )}
    </div>
  );
}
