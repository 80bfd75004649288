import { invoke } from "../shell/invoke";
import type { DbConfig, TestConnectionResult } from "./types";

/** Resolves with ok false and an error for a failed test; rejects only on bad input. */
export const testConnection = (config: DbConfig) =>
  invoke<TestConnectionResult>("test_connection", { config });
