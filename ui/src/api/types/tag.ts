export interface Tag {
  id: string;
  name: string;
  /** "#RRGGBB" as the interface sends it. */
  color: string;
  created_at: string;
}

export interface TagInput {
  name: string;
  color: string;
}
