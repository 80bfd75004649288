import type { ReactNode } from "react";
import { changesStore, sameTarget, type ChangeTarget, type PendingChange } from "../stores/changesStore";
import { CheckIcon, RefreshIcon, XIcon } from "../widgets/icons";
import { targetEngine, targetLabel } from "./commit";
import { changeTitle } from "../stores/changeTitle";
import { batchSubtitle, changeBadge, changeSubtitle, editLine } from "./labels";
import { sqlPreview } from "./preview";

export interface ChangeCardProps {
  change: PendingChange;
  /** The entries one action staged, shown and reverted as one card; the change alone otherwise. */
  members?: readonly PendingChange[];
  open: ChangeTarget | null;
  /** Sends refused entries again, with what waits after them. */
  onRetry: (ids: readonly string[]) => void;
}

/** One of a card's icon buttons, named by its label. */
function CardAction({ label, icon, disabled, onClick }: { label: string; icon: ReactNode; disabled?: boolean; onClick: () => void }) {
  return (
    <button type="button" className="icon-button" aria-label={label} title={label} disabled={disabled} onClick={onClick}>
      {icon}
    </button>
  );
}

export function ChangeCard({ change, members = [change], open, onRetry }: ChangeCardProps) {
  const edit = editLine(change);
  const remove = () => members.forEach((member) => changesStore.getState().removeChange(member.id));
  const subtitle = members.length > 1 ? batchSubtitle(members) : changeSubtitle(change);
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
        {change.status === "pending" && <CardAction label="Revert change" icon={<XIcon size="0.9rem" />} onClick={remove} />}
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
            <CardAction
              label="Retry change"
              icon={<RefreshIcon size="0.9rem" />}
              disabled={!sameTarget(change, open)}
              onClick={() => onRetry(members.map((member) => member.id))}
            />
            <CardAction label="Discard change" icon={<XIcon size="0.9rem" />} onClick={remove} />
          </>
        )}
      </div>
    </li>
  );
}
