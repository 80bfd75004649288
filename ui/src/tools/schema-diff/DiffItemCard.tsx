import { memo } from "react";
import type { DiffItem } from "../../api/types";
import { copyText } from "../../widgets/copyText";
import { AlertIcon, CopyIcon } from "../../widgets/icons";

const EMPTY = "∅";

/** One difference: its kind, name, changed properties and, behind "SQL", its statements. */
export const DiffItemCard = memo(function DiffItemCard({ item }: { item: DiffItem }) {
  const sql = item.sync_sql.join("\n");
  return (
    <article className="diff-card" aria-label={`${item.object_type} ${item.name}`}>
      <div className="diff-card__head">
        <span className={`diff-badge diff-badge--${item.kind}`}>{item.kind}</span>
        <span className="diff-card__name">{item.name}</span>
        {item.destructive && (
          <span className="diff-card__destructive">
            <AlertIcon size="0.85rem" /> Destructive — copy only
          </span>
        )}
      </div>
      {item.detail.map((line, index) => (
        <div key={index} className="diff-card__detail">
          {line.label}: <s className="diff-card__old">{line.old || EMPTY}</s> → <span className="diff-card__new">{line.new || EMPTY}</span>
        </div>
      ))}
      {item.sync_sql.length > 0 && (
        <details className="diff-card__sql">
          <summary>SQL</summary>
          <pre className="diff-card__statements">{sql}</pre>
          <button type="button" className="btn btn--small" onClick={() => void copyText(sql)}>
            <CopyIcon size="0.8rem" /> Copy
          </button>
        </details>
      )}
    </article>
  );
});
