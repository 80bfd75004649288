import { queryHistoryStore } from "../stores/queryHistoryStore";
import { FavoriteButton } from "./FavoriteButton";
import { HistoryStatus } from "./HistoryStatus";
import { ListError, ListMessage } from "./ListState";
import { emptyHistoryText, filterHistory } from "./queryLists";

export interface HistoryListProps {
  connectionId: string;
  onLoad: (text: string) => void;
}

/** Every loaded history entry that passes the panel's filters. */
export function HistoryList({ connectionId, onLoad }: HistoryListProps) {
  const history = queryHistoryStore((state) => state.history);
  const loading = queryHistoryStore((state) => state.historyLoading);
  const error = queryHistoryStore((state) => state.historyError);
  const search = queryHistoryStore((state) => state.historySearch);
  const favoritesOnly = queryHistoryStore((state) => state.favoritesOnly);

  if (loading && !history) return <ListMessage text="Loading..." />;
  if (error) return <ListError error={error} onRetry={() => void queryHistoryStore.getState().loadHistory(connectionId)} />;
  const shown = filterHistory(history ?? [], search, favoritesOnly);
  if (shown.length === 0) return <ListMessage text={emptyHistoryText(search, favoritesOnly)} />;

  return (
    <ul className="query-list" aria-label="Query history">
      {shown.map((entry) => (
        <li
          key={entry.id}
          className="query-entry"
          tabIndex={0}
          onClick={() => onLoad(entry.query_text)}
          onKeyDown={(event) => {
            if (event.key === "Enter") onLoad(entry.query_text);
          }}
        >
          <FavoriteButton
            entry={entry}
            onToggle={() => void queryHistoryStore.getState().toggleFavorite(entry.id, entry.connection_id)}
          />
          <div className="query-entry__body">
            <code className="query-entry__text">{entry.query_text}</code>
            <HistoryStatus entry={entry} />
          </div>
        </li>
      ))}
    </ul>
  );
}
