import { invoke } from "../shell/invoke";
import type { MaintenanceAction, MaintenanceResult } from "./types";

export const runMaintenance = (
  connectionId: string,
  schema: string,
  table: string,
  action: MaintenanceAction,
) => invoke<MaintenanceResult>("run_maintenance", { connectionId, schema, table, action });
