import { useEffect, useState } from "react";
import * as api from "../../api";
import type { QueryResult } from "../../api/types";
import { errorText } from "../../shell/errorText";
import { workspaceStore } from "../../stores/workspaceStore";
import { valueText } from "../model/cellValue";
import { KeyIcon } from "./gridIcons";
import { Popover } from "./Popover";
import type { Box } from "../model/popoverPlace";
import { referencedSchema, type KeyPlace } from "../referencedSchema";

export interface FkPreviewProps {
  /** The grid's table, whose column holds the key. */
  place: KeyPlace;
  keyColumn: string;
  reference: [string, string];
  value: string;
  anchor: Box;
  onOpen: (schema: string, table: string, column: string, value: string) => void;
  onClose: () => void;
}

type Reply = { result: QueryResult } | { error: string } | null;

/**
 * Where the referenced table lives: its own schema where the open target's lookups tell it,
 * else the grid's (the title shows which was read).
 */
async function previewSchema(place: KeyPlace, keyColumn: string, reference: [string, string]): Promise<string> {
  const lookups = workspaceStore.getState().lookups;
  if (!lookups || lookups.target.connectionId !== place.connectionId) return place.schema;
  const found = await referencedSchema(lookups, place, keyColumn, reference).catch(() => null);
  return found ?? place.schema;
}

/** The referenced row behind a foreign-key value. */
export function FkPreview({ place, keyColumn, reference, value, anchor, onOpen, onClose }: FkPreviewProps) {
  const [table, column] = reference;
  const { connectionId } = place;
  const [schema, setSchema] = useState(place.schema);
  const [reply, setReply] = useState<Reply>(null);
  useEffect(() => {
    let current = true;
    setReply(null);
    previewSchema(place, keyColumn, [table, column])
      .then((where) => {
        if (current) setSchema(where);
        return api.getFkPreview(connectionId, where, table, column, value);
      })
      .then(
        (result) => current && setReply({ result }),
        (reason: unknown) => current && setReply({ error: errorText(reason) }),
      );
    return () => {
      current = false;
    };
    // The place is a new object on every render: its members stand for it.
  }, [connectionId, place.schema, place.table, place.engine, keyColumn, table, column, value]);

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
            onOpen(schema, table, column, value);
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
