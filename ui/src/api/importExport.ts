import { invoke } from "../shell/invoke";
import type { ImportResult } from "./types";

/** The export document as JSON text. */
export const exportConnections = () => invoke<string>("export_connections");

export const importConnections = (json: string) =>
  invoke<ImportResult>("import_connections", { json });
