import { invoke } from "../shell/invoke";
import type { Connection, ConnectionInput, RecentConnection } from "./types";

export const getConnections = () => invoke<Connection[]>("get_connections");

export const createConnection = (input: ConnectionInput) =>
  invoke<Connection>("create_connection", { input });

export const updateConnection = (id: string, input: ConnectionInput) =>
  invoke<Connection>("update_connection", { id, input });

/** Also deletes the connection's stored secrets and closes its tunnel. */
export const deleteConnection = (id: string) => invoke<null>("delete_connection", { id });

export const addConnectionTags = (connectionId: string, tagIds: string[]) =>
  invoke<null>("add_connection_tags", { connectionId, tagIds });

export const setConnectionFavorite = (connectionId: string, favorite: boolean) =>
  invoke<null>("set_connection_favorite", { connectionId, favorite });

export const recordRecentConnection = (connectionId: string) =>
  invoke<null>("record_recent_connection", { connectionId });

/** Newest first. */
export const getRecentConnections = (limit: number) =>
  invoke<RecentConnection[]>("get_recent_connections", { limit });
