import { useEffect, useState } from "react";
import type { ColumnInfo } from "../api/types";
import { whenCurrent, workspaceStore, type ReplyOwner } from "../stores/workspaceStore";
import { buildFkOptions, type FkChoices } from "./model/fkOptions";
import { referencedSchema, type KeyPlace } from "./referencedSchema";

export interface EditorLookups {
  enumLabels: Record<string, string[]>;
  fkChoices: Record<string, FkChoices>;
}

// Rows of a referenced table offered as a foreign key's options.
const FK_OPTION_ROWS = 50;

const NONE: EditorLookups = { enumLabels: {}, fkChoices: {} };

/**
 * Enum labels and foreign-key options for the cell editor, loaded when a
 * table tab's data is first shown, through the open target's lookups (so a
 * database switch never lends the old database's labels); replies for a tab
 * no longer shown, or of another generation, are dropped. Every failure is
 * silent: the editor falls back to typed input.
 */
export function useEditorLookups(
  place: KeyPlace & { tabId: string },
  columns: readonly ColumnInfo[] | null,
  enabled: boolean,
): EditorLookups {
  const [lookups, setLookups] = useState<EditorLookups & { key: string }>({ ...NONE, key: "" });
  const { connectionId, schema } = place;
  const key = JSON.stringify([connectionId, place.tabId, schema, place.table]);
  const ready = enabled && columns !== null;
  useEffect(() => {
    if (!ready) return;
    const lookupsOfTarget = workspaceStore.getState().lookups;
    if (!lookupsOfTarget || lookupsOfTarget.target.connectionId !== connectionId) return;
    let shown = true;
    const owner: ReplyOwner = { wants: () => shown };
    const { generation } = lookupsOfTarget.target;
    setLookups({ ...NONE, key });
    const merge = (part: Partial<EditorLookups>) =>
      whenCurrent(owner, generation) &&
      setLookups((was) => ({
        key,
        enumLabels: { ...was.enumLabels, ...part.enumLabels },
        fkChoices: { ...was.fkChoices, ...part.fkChoices },
      }));
    lookupsOfTarget.enums(schema).then(
      (enums) => {
        const enumLabels: Record<string, string[]> = {};
        for (const column of columns!) {
          const found = enums.find((e) => e.name === column.data_type);
          if (found) enumLabels[column.name] = found.labels;
        }
        merge({ enumLabels });
      },
      () => {},
    );
    for (const column of columns!) {
      if (!column.is_fk || !column.fk_ref) continue;
      const [table, keyColumn] = column.fk_ref;
      referencedSchema(lookupsOfTarget, place, column.name, column.fk_ref)
        .then((where) => (where === null ? null : lookupsOfTarget.referencedRows(where, table, FK_OPTION_ROWS)))
        .then(
          (result) => {
            const choices = result && buildFkOptions(result, table, keyColumn);
            if (choices) merge({ fkChoices: { [column.name]: choices } });
          },
          () => {},
        );
    }
    return () => {
      shown = false;
    };
    // Columns are read once per tab view: the options are not rebuilt on every page.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, ready]);
  return lookups.key === key ? lookups : NONE;
}
