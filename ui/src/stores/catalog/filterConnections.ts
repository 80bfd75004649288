import type { Connection, Folder, Tag } from "../../api/types";
import { folderSubtreeIds } from "./folderTree";

export interface ConnectionFilter {
  searchQuery: string;
  activeTagIds: readonly string[];
  activeDbTypes: readonly string[];
  activeEnvironment: string | null;
}

/** The environment filter value for connections that have none. */
export const NO_ENVIRONMENT = "none";

/** The connections that pass every active filter; within tags or engines one match suffices. */
export function filterConnections(
  connections: readonly Connection[],
  tags: readonly Tag[],
  filter: ConnectionFilter,
): Connection[] {
  const needle = filter.searchQuery.trim().toLowerCase();
  const tagNames = new Map(tags.map((tag) => [tag.id, tag.name]));
  const engines = new Set(filter.activeDbTypes);
  const wantedTags = new Set(filter.activeTagIds);
  return connections.filter(
    (connection) =>
      (engines.size === 0 || engines.has(connection.db_type)) &&
      (wantedTags.size === 0 || connection.tag_ids.some((id) => wantedTags.has(id))) &&
      passesEnvironment(connection, filter.activeEnvironment) &&
      (needle === "" || searchText(connection, tagNames).includes(needle)),
  );
}

function passesEnvironment(connection: Connection, environment: string | null): boolean {
  if (environment === null || environment === "") return true;
  if (environment === NO_ENVIRONMENT) return !connection.environment;
  return connection.environment === environment;
}

function searchText(connection: Connection, tagNames: ReadonlyMap<string, string>): string {
  const names = connection.tag_ids.map((id) => tagNames.get(id) ?? "");
  return [connection.name, connection.host, connection.db_type, ...names].join(" ").toLowerCase();
}

/** Whether any filter is set; the search counts before trimming, so spaces count. */
export function isFilterActive(filter: ConnectionFilter): boolean {
  return (
    filter.searchQuery.length > 0 ||
    filter.activeTagIds.length > 0 ||
    filter.activeDbTypes.length > 0 ||
    !!filter.activeEnvironment
  );
}

/** A tag, engine or environment filter; the search alone does not count. */
export function isAttributeFilterActive(filter: ConnectionFilter): boolean {
  return isFilterActive({ ...filter, searchQuery: "" });
}

export interface VisibleConnectionsInput extends ConnectionFilter {
  connections: readonly Connection[];
  tags: readonly Tag[];
  folders: readonly Folder[];
  activeFolderId: string | null;
}

/**
 * The connections the home view lists. Filters search the whole catalog;
 * without one, an active folder keeps only the connections of its subtree.
 */
export function visibleConnections(input: VisibleConnectionsInput): Connection[] {
  const passing = filterConnections(input.connections, input.tags, input);
  if (isFilterActive(input) || input.activeFolderId === null) return passing;
  const subtree = new Set(folderSubtreeIds(input.folders, input.activeFolderId));
  return passing.filter(
    (connection) => connection.folder_id !== null && subtree.has(connection.folder_id),
  );
}
