import { changesStore, sameTarget, type ChangeTarget, type PendingChange } from "../stores/changesStore";
import { CheckIcon, RefreshIcon, XIcon } from "../widgets/icons";
import { targetEngine, targetLabel } from "./commit";
import { changeTitle } from "../stores/changeTitle";
import { changeBadge, changeSubtitle, editLine } from "./labels";
import { sqlPreview } from "./preview";

export interface ChangeCardProps {
  change: PendingChange;
  open: ChangeTarget | null;
  /** Sends a refused entry again, with what waits after it. */
  onRetry: (id: string) => void;
}

export function ChangeCard({ change, open, onRetry }: ChangeCardProps) {
  const edit = editLine(change);
  const subtitle = changeSubtitle(change);
  const waits = change.status === "pending" && !sameTarget(change, open);
  const badgeClass = change.type === "rebuild_table" ? "change-card__badge change-card__badge--amber" : "change-card__badge";
  return (
    <li className={`change-card change-card--${change.status}`} data-change-id={change.id}>
      <div className="change-card__body">
        <div className="change-card__head">
          <span className={badgeClass}>{changeBadge(change)}</span>
          <span className="change-card__title">{changeTitle(change)}</span>
        </div>
        {subtitle && <div className="change-card__subtitle">{subtitle}</div>}
        {edit && (
          <div className="change-card__edit">
            {edit.column}: <s>{edit.oldValue}</s> <span aria-label="becomes">→</span> {edit.newValue}
          </div>
        )}
        {change.type === "rebuild_table" && <pre className="change-card__sql">{sqlPreview(change, targetEngine(change))}</pre>}
        {waits && <div className="change-card__waits">Waits for {targetLabel(change)}</div>}
        {change.status === "failed" && change.error && <div className="change-card__error">{change.error}</div>}
      </div>
      <div className="change-card__state">
        {change.status === "pending" && (
          <button
            type="button"
            className="icon-button"
            aria-label="Revert change"
            title="Revert change"
            onClick={() => changesStore.getState().removeChange(change.id)}
          >
            <XIcon size="0.9rem" />
          </button>
        )}
        {change.status === "committed" && (
          <span className="change-card__mark change-card__mark--committed" title="Committed" aria-label="Committed">
            <CheckIcon size="0.9rem" />
          </span>
        )}
        {change.status === "failed" && (
          <>
            <span className="change-card__mark change-card__mark--failed" title="Failed" aria-label="Failed">
              !
            </span>
            <button
              type="button"
              className="icon-button"
              aria-label="Retry change"
              title="Retry change"
              disabled={!sameTarget(change, open)}
              onClick={() => onRetry(change.id)}
            >
              <RefreshIcon size="0.9rem" />
            </button>
            <button
              type="button"
              className="icon-button"
              aria-label="Discard change"
              title="Discard change"
              onClick={() => changesStore.getState().removeChange(change.id)}
            >
              <XIcon size="0.9rem" />
            </button>
          </>
        )}
      </div>
    </li>
  );
}
