import { invoke } from "../shell/invoke";
import type { DiffReport } from "./types";

/** Both connections must be open and of the same engine family. */
export const compareSchemas = (
  sourceConnectionId: string,
  sourceSchema: string,
  targetConnectionId: string,
  targetSchema: string,
) =>
  invoke<DiffReport>("compare_schemas", {
    sourceConnectionId,
    sourceSchema,
    targetConnectionId,
    targetSchema,
  });
