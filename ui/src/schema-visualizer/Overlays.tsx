import { diagramStore } from "./diagramStore";

/** What lies over the canvas while loading, after a failure, or for an empty schema. */
export function Overlays() {
  const loading = diagramStore((state) => state.loading);
  const loadError = diagramStore((state) => state.loadError);
  const empty = diagramStore((state) => !state.loading && state.loadError === null && state.nodes.length === 0);
  const schema = diagramStore((state) => state.loadedSchema);
  if (loadError !== null) {
    return (
      <div className="diagram-overlay" role="alert">
        <p>{`Failed to load schema: ${loadError}`}</p>
        <button type="button" className="btn btn--ghost btn--small" onClick={() => void diagramStore.getState().reload()}>
          Retry
        </button>
      </div>
    );
  }
  if (loading) {
    return (
      <div className="diagram-overlay" role="status">
        Loading schema...
      </div>
    );
  }
  if (empty && schema !== null) {
    return <div className="diagram-overlay">{`No tables found in schema "${schema}"`}</div>;
  }
  return null;
}
