export interface Folder {
  id: string;
  name: string;
  parent_id: string | null;
  tag_ids: string[];
  created_at: string;
  updated_at: string;
}

export interface FolderInput {
  name: string;
  parent_id?: string | null;
  /** Absent or null: no list given. */
  tag_ids?: string[] | null;
}
