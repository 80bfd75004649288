import { HistoryPopover } from "../queries/HistoryPopover";
import { PlayIcon, SaveIcon, StopIcon, WandIcon } from "../queries/queryIcons";
import { engineLabel, runShortcut } from "./resultText";

export interface QueryToolbarProps {
  connectionId: string;
  dbType: string;
  loading: boolean;
  /** The Save button waits for a text that is not blank. */
  canSave: boolean;
  onRun: () => void;
  onCancel: () => void;
  onFormat: () => void;
  onSave: () => void;
  onLoad: (text: string) => void;
  onRunFromHistory: (text: string) => void;
}

/** Run, Cancel while running, history, format and save; the engine at the right end. */
export function QueryToolbar(props: QueryToolbarProps) {
  const shortcut = runShortcut(navigator.platform || navigator.userAgent);
  return (
    <div className={`query-toolbar${props.loading ? " query-toolbar--loading" : ""}`} role="toolbar" aria-label="Query">
      <button type="button" className="btn btn--primary btn--small" title={`Run Query (${shortcut})`} onClick={props.onRun}>
        <PlayIcon size="0.85rem" />
        Run Query
      </button>
      {props.loading && (
        <button
          type="button"
          className="btn btn--ghost btn--small btn--danger-text"
          title="Cancel running query"
          aria-label="Cancel query"
          onClick={props.onCancel}
        >
          <StopIcon size="0.85rem" />
          Cancel
        </button>
      )}
      <HistoryPopover connectionId={props.connectionId} onLoad={props.onLoad} onRun={props.onRunFromHistory} />
      <button type="button" className="icon-button" title="Auto format query" aria-label="Auto format query" onClick={props.onFormat}>
        <WandIcon size="1rem" />
      </button>
      <button
        type="button"
        className="icon-button"
        title="Save query"
        aria-label="Save query"
        disabled={!props.canSave}
        onClick={props.onSave}
      >
        <SaveIcon size="1rem" />
      </button>
      <span className="query-toolbar__spacer" />
      <span className="query-toolbar__engine">{engineLabel(props.dbType)}</span>
    </div>
  );
}
