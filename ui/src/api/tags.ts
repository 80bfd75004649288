import { invoke } from "../shell/invoke";
import type { Tag, TagInput } from "./types";

export const getTags = () => invoke<Tag[]>("get_tags");

export const createTag = (input: TagInput) => invoke<Tag>("create_tag", { input });

export const updateTag = (id: string, input: TagInput) => invoke<Tag>("update_tag", { id, input });

export const deleteTag = (id: string) => invoke<null>("delete_tag", { id });
