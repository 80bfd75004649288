import { useEffect, useState } from "react";
import * as api from "../api";
import type { QueryResult } from "../api/types";
import { errorText } from "../shell/errorText";
import { valueText } from "./cellValue";
import { KeyIcon } from "./gridIcons";
import { Popover } from "./Popover";
import type { Box } from "./popoverPlace";

export interface FkPreviewProps {
  connectionId: string;
  schema: string;
  reference: [string, string];
  value: string;
  anchor: Box;
  onOpen: (table: string, column: string, value: string) => void;
  onClose: () => void;
}

type Reply = { result: QueryResult } | { error: string } | null;

/** The referenced row behind a foreign-key value. */
export function FkPreview({ connectionId, schema, reference, value, anchor, onOpen, onClose }: FkPreviewProps) {
  const [table, column] = reference;
  const [reply, setReply] = useState<Reply>(null);
  useEffect(() => {
    let current = true;
    setReply(null);
    api.getFkPreview(connectionId, schema, table, column, value).then(
      (result) => current && setReply({ result }),
      (reason: unknown) => current && setReply({ error: errorText(reason) }),
    );
    return () => {
      current = false;
    };
  }, [connectionId, schema, table, column, value]);

  let body;
  if (reply === null) body = <p className="grid-popover__note">Loading...</p>;
  else if ("error" in reply) body = <p className="grid-popover__note grid-popover__note--error">{reply.error}</p>;
  else if (reply.result.rows.length === 0) body = <p className="grid-popover__note">No matching row found</p>;
  else {
    const row = reply.result.rows[0]!;
    body = (
      <table className="fk-preview">
        <tbody>
          {reply.result.columns.map((c, i) => (
            <tr key={`${c.name}-${i}`}>
              <th scope="row">
                {c.is_pk && <KeyIcon className="grid-key grid-key--pk" label="Primary key" />}
                {c.is_fk && <KeyIcon className="grid-key grid-key--fk" label="Foreign key" />}
                {c.name}
              </th>
              <td>{row[i] == null ? <em>NULL</em> : valueText(row[i])}</td>
            </tr>
          ))}
        </tbody>
      </table>
    );
  }
  return (
    <Popover anchor={anchor} width={360} height={320} label={`${schema}.${table}`} onClose={onClose}>
      <div className="grid-popover__header">
        <span className="grid-popover__title">
          {schema}.{table}
        </span>
        <button
          type="button"
          className="btn btn--ghost btn--small"
          title="Open table in new tab"
          onClick={() => {
            onOpen(table, column, value);
            onClose();
          }}
        >
          Open
        </button>
      </div>
      <div className="grid-popover__body">{body}</div>
    </Popover>
  );
}
