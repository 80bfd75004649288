import { useCallback, useRef, useState } from "react";
import { queryHistoryStore } from "../stores/queryHistoryStore";
import { ClockIcon, SpinnerIcon } from "../widgets/icons";
import { useEscapeKey, useOutsidePress } from "../widgets/useOutsidePress";
import { FavoriteButton } from "./FavoriteButton";
import { HistoryStatus } from "./HistoryStatus";
import { popoverEntries } from "./queryLists";
import { PlayIcon, UploadTextIcon } from "./queryIcons";
import "./queries.css";

export interface HistoryPopoverProps {
  connectionId: string;
  onLoad: (text: string) => void;
  onRun: (text: string) => void;
}

/** The query toolbar's history button and the newest entries it shows. */
export function HistoryPopover({ connectionId, onLoad, onRun }: HistoryPopoverProps) {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const trigger = useRef<HTMLButtonElement>(null);
  const history = queryHistoryStore((state) => state.history);
  const loading = queryHistoryStore((state) => state.historyLoading);
  const error = queryHistoryStore((state) => state.historyError);
  const close = useCallback(() => setOpen(false), []);
  const escape = useCallback(() => {
    setOpen(false);
    trigger.current?.focus();
  }, []);
  useOutsidePress(root, open, close);
  useEscapeKey(open, escape);

  const toggle = () => {
    if (!open) {
      const store = queryHistoryStore.getState();
      if (store.historyStale) void store.loadHistory(connectionId);
    }
    setOpen(!open);
  };
  const then = (act: (text: string) => void, text: string) => {
    setOpen(false);
    act(text);
  };

  return (
    <div className="history-popover" ref={root}>
      <button
        ref={trigger}
        type="button"
        className="icon-button"
        title="Query history"
        aria-label="Query history"
        aria-expanded={open}
        aria-haspopup="dialog"
        data-open={open || undefined}
        onClick={toggle}
      >
        <ClockIcon size="1rem" />
      </button>
      {open && (
        <div className="history-popover__panel" role="dialog" aria-label="Query history">
          {loading && !history ? (
            <p className="query-list__message">
              <SpinnerIcon size="0.9rem" /> Loading...
            </p>
          ) : error ? (
            <p className="query-list__message query-list__message--error">{error}</p>
          ) : !history || history.length === 0 ? (
            <p className="query-list__message">No queries yet</p>
          ) : (
            <>
              <ul className="query-list history-popover__list">
                {popoverEntries(history).map((entry) => (
                  <li key={entry.id} className="query-entry query-entry--popover">
                    <div className="query-entry__body">
                      <code className="query-entry__text">{entry.query_text}</code>
                      <HistoryStatus entry={entry} />
                    </div>
                    <div className="query-entry__hover-actions">
                      <button
                        type="button"
                        className="icon-button"
                        title="Load into editor"
                        aria-label="Load query into editor"
                        onClick={() => then(onLoad, entry.query_text)}
                      >
                        <UploadTextIcon size="0.9rem" />
                      </button>
                      <button
                        type="button"
                        className="icon-button"
                        title="Run query"
                        aria-label="Run query from history"
                        onClick={() => then(onRun, entry.query_text)}
                      >
                        <PlayIcon size="0.9rem" />
                      </button>
                    </div>
                    <FavoriteButton
                      entry={entry}
                      onToggle={() => void queryHistoryStore.getState().toggleFavorite(entry.id, connectionId)}
                    />
                  </li>
                ))}
              </ul>
              <button
                type="button"
                className="btn btn--ghost btn--small btn--danger-text history-popover__clear"
                onClick={() => {
                  setOpen(false);
                  void queryHistoryStore.getState().clearHistory(connectionId);
                }}
              >
                Clear History
              </button>
            </>
          )}
        </div>
      )}
    </div>
  );
}
