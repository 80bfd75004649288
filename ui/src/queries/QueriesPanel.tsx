import { useEffect, useRef, useState } from "react";
import { queryHistoryStore } from "../stores/queryHistoryStore";
import { ChoiceSelect } from "../widgets/ChoiceSelect";
import { SearchIcon, StarIcon, TrashIcon, XIcon } from "../widgets/icons";
import { HistoryList } from "./HistoryList";
import { SavedList } from "./SavedList";
import { useShownLists } from "./useQueryLists";

// A blurred, blank search stays a moment, so a click on its clear button still lands.
export const SEARCH_CLOSE_DELAY_MS = 150;

export interface QueriesPanelProps {
  connectionId: string;
  onLoad: (text: string) => void;
}

/** The left panel of the Queries view: the history or the saved queries, with a shared filter. */
export function QueriesPanel({ connectionId, onLoad }: QueriesPanelProps) {
  const [mode, setMode] = useState<"history" | "saved">("history");
  const [searchOpen, setSearchOpen] = useState(false);
  const search = queryHistoryStore((state) => state.historySearch);
  const favoritesOnly = queryHistoryStore((state) => state.favoritesOnly);
  const field = useRef<HTMLInputElement>(null);
  const closeTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useShownLists(connectionId, true);
  useEffect(() => () => clearTimeout(closeTimer.current), []);
  useEffect(() => {
    if (searchOpen) field.current?.focus();
  }, [searchOpen]);

  const store = queryHistoryStore.getState;
  const closeSearch = () => {
    clearTimeout(closeTimer.current);
    setSearchOpen(false);
    store().setHistorySearch("");
  };

  return (
    <div className="queries-panel">
      <header className="queries-panel__header">
        <span className="queries-panel__title">Queries</span>
        <div className="queries-panel__actions">
          {mode === "history" && (
            <>
              <button
                type="button"
                className={favoritesOnly ? "icon-button icon-button--accent" : "icon-button"}
                title={favoritesOnly ? "Show all queries" : "Show favorites only"}
                aria-label="Show favorites only"
                aria-pressed={favoritesOnly}
                data-open={favoritesOnly || undefined}
                onClick={() => store().setFavoritesOnly(!favoritesOnly)}
              >
                <StarIcon size="0.95rem" filled={favoritesOnly} />
              </button>
              <button
                type="button"
                className="icon-button icon-button--danger"
                title="Clear history"
                aria-label="Clear history"
                onClick={() => void store().clearHistory(connectionId)}
              >
                <TrashIcon size="0.95rem" />
              </button>
            </>
          )}
          <button
            type="button"
            className="icon-button"
            title="Search queries"
            aria-label="Search queries"
            aria-pressed={searchOpen}
            data-open={searchOpen || undefined}
            onClick={() => (searchOpen ? closeSearch() : setSearchOpen(true))}
          >
            <SearchIcon size="0.95rem" />
          </button>
        </div>
      </header>
      <div className="queries-panel__controls">
        <ChoiceSelect
          className="field--input queries-panel__mode"
          aria-label="History/Saved"
          value={mode}
          onChoose={(chosen) => setMode(chosen as "history" | "saved")}
        >
          <option value="history">History</option>
          <option value="saved">Saved Queries</option>
        </ChoiceSelect>
        {searchOpen && (
          <div className="field field--compact">
            <SearchIcon size="0.9rem" className="field__icon" />
            <input
              ref={field}
              className="field__input"
              placeholder="Filter queries…"
              aria-label="Filter queries"
              value={search}
              onChange={(event) => store().setHistorySearch(event.target.value)}
              onFocus={() => clearTimeout(closeTimer.current)}
              onBlur={() => {
                if (store().historySearch.trim() === "") {
                  closeTimer.current = setTimeout(closeSearch, SEARCH_CLOSE_DELAY_MS);
                }
              }}
            />
            {search && (
              <button
                type="button"
                className="icon-button icon-button--tiny"
                aria-label="Clear filter"
                onClick={() => {
                  store().setHistorySearch("");
                  field.current?.focus();
                }}
              >
                <XIcon size="0.8rem" />
              </button>
            )}
          </div>
        )}
      </div>
      <div className="queries-panel__list">
        {mode === "history" ? (
          <HistoryList connectionId={connectionId} onLoad={onLoad} />
        ) : (
          <SavedList connectionId={connectionId} onLoad={onLoad} />
        )}
      </div>
    </div>
  );
}
