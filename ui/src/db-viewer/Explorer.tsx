import { TableIcon } from "../widgets/icons";
import { tabStore } from "../stores/tabStore";
import { DatabasePicker } from "./DatabasePicker";
import { SchemaPicker } from "./SchemaPicker";

/** The side panel: database and schema choices over the tables of the schema. */
export function Explorer({ connectionId }: { connectionId: string }) {
  const tables = tabStore((state) => state.tables);
  const loading = tabStore((state) => state.schemaTreeLoading);
  return (
    <aside className="viewer-explorer" aria-label="Explorer" aria-busy={loading}>
      <div className="viewer-explorer__choices">
        <DatabasePicker />
        <SchemaPicker connectionId={connectionId} />
      </div>
      <div className="viewer-explorer__heading">
        Tables <span className="viewer-explorer__count">{loading ? "…" : tables.length}</span>
      </div>
      {loading ? (
        <div className="viewer-explorer__loading" role="status">
          Loading…
        </div>
      ) : (
        <ul className="viewer-tables">
          {tables.map((table) => (
            <li key={`${table.schema}.${table.name}`}>
              <button
                type="button"
                className="viewer-tables__item"
                title={table.name}
                onClick={() => tabStore.getState().openTab(table.schema, table.name)}
              >
                <TableIcon size="0.9rem" />
                <span>{table.name}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </aside>
  );
}
