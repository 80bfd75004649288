import { useEffect, useState } from "react";
import * as api from "../api";
import type { ColumnInfo, EnumInfo } from "../api/types";
import { buildFkOptions, type FkChoices } from "./fkOptions";

export interface EditorLookups {
  enumLabels: Record<string, string[]>;
  fkChoices: Record<string, FkChoices>;
}

const NONE: EditorLookups = { enumLabels: {}, fkChoices: {} };

// Enum labels by connection and schema while the page lives; failures are not kept.
const enumCache = new Map<string, EnumInfo[]>();

export function forgetEnums(): void {
  enumCache.clear();
}

async function enumsOf(connectionId: string, schema: string): Promise<EnumInfo[]> {
  const key = JSON.stringify([connectionId, schema]);
  const known = enumCache.get(key);
  if (known) return known;
  const enums = await api.getEnums(connectionId, schema);
  enumCache.set(key, enums);
  return enums;
}

/**
 * Enum labels and foreign-key options for the cell editor, loaded when a
 * table tab's data is first shown; replies for a tab no longer shown are dropped.
 * Every failure is silent: the editor falls back to typed input.
 */
export function useEditorLookups(
  connectionId: string,
  tabId: string,
  schema: string,
  columns: readonly ColumnInfo[] | null,
  enabled: boolean,
): EditorLookups {
  const [lookups, setLookups] = useState<EditorLookups & { key: string }>({ ...NONE, key: "" });
  const key = JSON.stringify([connectionId, tabId, schema]);
  const ready = enabled && columns !== null;
  useEffect(() => {
    if (!ready) return;
    let current = true;
    setLookups({ ...NONE, key });
    const merge = (part: Partial<EditorLookups>) =>
      current &&
      setLookups((was) => ({
        key,
        enumLabels: { ...was.enumLabels, ...part.enumLabels },
        fkChoices: { ...was.fkChoices, ...part.fkChoices },
      }));
    enumsOf(connectionId, schema).then(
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
      api.getTableData(connectionId, schema, table, 1, 50).then(
        (result) => {
          const choices = buildFkOptions(result, table, keyColumn);
          if (choices) merge({ fkChoices: { [column.name]: choices } });
        },
        () => {},
      );
    }
    return () => {
      current = false;
    };
    // Columns are read once per tab view: the options are not rebuilt on every page.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, ready]);
  return lookups.key === key ? lookups : NONE;
}
