import { queryHistoryStore } from "../stores/queryHistoryStore";
import { TrashIcon } from "../widgets/icons";
import { ListError, ListMessage } from "./ListState";
import { filterSaved } from "./queryLists";

export interface SavedListProps {
  connectionId: string;
  onLoad: (text: string) => void;
}

/** The connection's saved queries that hold the filter text. */
export function SavedList({ connectionId, onLoad }: SavedListProps) {
  const saved = queryHistoryStore((state) => state.savedQueries);
  const loading = queryHistoryStore((state) => state.savedLoading);
  const error = queryHistoryStore((state) => state.savedError);
  const search = queryHistoryStore((state) => state.historySearch);

  if (loading && !saved) return <ListMessage text="Loading..." />;
  if (error) return <ListError error={error} onRetry={() => void queryHistoryStore.getState().loadSavedQueries(connectionId)} />;
  if (!saved || saved.length === 0) return <ListMessage text="No saved queries yet" />;

  return (
    <ul className="query-list" aria-label="Saved queries">
      {filterSaved(saved, search).map((query) => (
        <li
          key={query.id}
          className="query-entry query-entry--saved"
          tabIndex={0}
          onClick={() => onLoad(query.query_text)}
          onKeyDown={(event) => {
            if (event.key === "Enter") onLoad(query.query_text);
          }}
        >
          <div className="query-entry__body">
            <span className="query-entry__name">{query.name}</span>
            {query.folder && <span className="query-entry__folder">{query.folder}</span>}
            <code className="query-entry__text">{query.query_text}</code>
          </div>
          <button
            type="button"
            className="icon-button query-entry__delete"
            aria-label="Delete saved query"
            onClick={(event) => {
              event.stopPropagation();
              void queryHistoryStore.getState().deleteSavedQuery(query.id);
            }}
            onKeyDown={(event) => event.stopPropagation()}
          >
            <TrashIcon size="0.9rem" />
          </button>
        </li>
      ))}
    </ul>
  );
}
