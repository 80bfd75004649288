import type { ReactNode } from "react";
import {
  BookmarkIcon,
  BranchIcon,
  ChecklistIcon,
  FunctionIcon,
  LayersIcon,
  ListOrderedIcon,
  PuzzleIcon,
  ShieldCheckIcon,
  TagIcon,
} from "../widgets/icons";
import { objectTypeOf, type IconName } from "./objectTypes";

const ICONS: Record<IconName, (size: string) => ReactNode> = {
  function: (size) => <FunctionIcon size={size} />,
  branch: (size) => <BranchIcon size={size} />,
  list: (size) => <ListOrderedIcon size={size} />,
  tag: (size) => <TagIcon size={size} />,
  puzzle: (size) => <PuzzleIcon size={size} />,
  layers: (size) => <LayersIcon size={size} />,
  bookmark: (size) => <BookmarkIcon size={size} />,
  checklist: (size) => <ChecklistIcon size={size} />,
  shield: (size) => <ShieldCheckIcon size={size} />,
};

/** The small icon of an object type, on its rows and tabs. */
export function TypeIcon({ typeKey, size = "0.85rem" }: { typeKey: string; size?: string }) {
  return <>{ICONS[objectTypeOf(typeKey).icon](size)}</>;
}
