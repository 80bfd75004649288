import type { Connection, ConnectionInput } from "../../api/types";

/** Favourites first; a stable sort, so each group keeps the backend's order by name. */
export function favouritesFirst(connections: readonly Connection[]): Connection[] {
  return [...connections].sort((a, b) => Number(b.favorite) - Number(a.favorite));
}

/** The input without the three secrets, which go only to the password store. */
export function withoutSecrets(input: ConnectionInput): ConnectionInput {
  const { password: _password, ssh_password: _sshPassword, ssh_passphrase: _passphrase, ...rest } =
    input;
  return rest;
}

/** The record with tagId gone from its tag list; the same object when it had none. */
export function withoutTag<T extends { tag_ids: string[] }>(record: T, tagId: string): T {
  return record.tag_ids.includes(tagId)
    ? { ...record, tag_ids: record.tag_ids.filter((id) => id !== tagId) }
    : record;
}
