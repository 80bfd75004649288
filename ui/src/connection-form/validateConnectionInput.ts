import type { ConnectionInput } from "../api/types";
import { ENGINE_IDS } from "../engines";

const DB_TYPES: readonly string[] = ENGINE_IDS;
export const SSL_MODES = ["disable", "require", "verify-ca", "verify-full"] as const;

const isPort = (value: unknown) =>
  typeof value === "number" && Number.isInteger(value) && value >= 1 && value <= 65535;

const longerThan = (text: string | null | undefined, limit: number) => (text ?? "").length > limit;

/**
 * The first rule the input breaks, as the message the form shows, or null.
 * Lengths are the page's own (UTF-16 units); nothing is trimmed.
 */
export function validateConnectionInput(input: ConnectionInput): string | null {
  if (!input.name) return "name is required";
  if (input.name.length > 100) return "name must be 100 chars or fewer";
  if (!DB_TYPES.includes(input.db_type)) {
    return `db_type must be one of: ${DB_TYPES.join(", ")}`;
  }
  if (!input.host) return "host is required";
  if (input.host.length > 255) return "host must be 255 chars or fewer";
  if (input.db_type !== "sqlite") {
    if (input.port === null || input.port === undefined) return "port is required for this db_type";
    if (!isPort(input.port)) return "port must be an integer between 1 and 65535";
  }
  if (longerThan(input.username, 100)) return "username must be 100 chars or fewer";
  if (longerThan(input.ssh_host, 255)) return "SSH host must be 255 chars or fewer";
  if (input.ssh_port !== null && input.ssh_port !== undefined && !isPort(input.ssh_port)) {
    return "SSH port must be between 1 and 65535";
  }
  if (longerThan(input.ssh_user, 100)) return "SSH user must be 100 chars or fewer";
  if (
    input.ssl_mode !== null &&
    input.ssl_mode !== undefined &&
    !(SSL_MODES as readonly string[]).includes(input.ssl_mode)
  ) {
    return `SSL mode must be one of: ${SSL_MODES.join(", ")}`;
  }
  return null;
}
