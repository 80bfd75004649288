import { invoke } from "../shell/invoke";
import type { DbConfig } from "./types";

/** Opens the live connection, pooled under the saved connection's id. */
export const dbConnect = (connectionId: string, config: DbConfig) =>
  invoke<null>("db_connect", { connectionId, config });

export const dbDisconnect = (connectionId: string) =>
  invoke<null>("db_disconnect", { connectionId });
