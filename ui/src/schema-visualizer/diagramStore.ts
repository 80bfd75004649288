import { applyNodeChanges, type NodeChange } from "@xyflow/react";
import { create } from "zustand";
import * as api from "../api";
import { errorText } from "../shell/errorText";
import { buildDiagram, placeNodes, type DiagramEdge, type DiagramNode } from "./diagramModel";
import { runLayout } from "./layoutRunner";
import { currentGeneration, NewestReply, whenCurrent } from "../stores/workspaceStore";
import { FALLBACK_ASPECT, wrapWideRows } from "./rowWrap";

/** Above this many tables the user is asked before the diagram is replaced. */
export const LARGE_SCHEMA_TABLES = 200;

/** What a diagram is drawn for; a reply for any other is dropped. */
export interface DiagramKey {
  connectionId: string;
  database: string | null;
  schema: string | null;
}

export interface DiagramState {
  loading: boolean;
  loadError: string | null;
  nodes: DiagramNode[];
  edges: DiagramEdge[];
  tableCount: number;
  /** The schema the shown diagram (or its emptiness) belongs to. */
  loadedSchema: string | null;
  selectedEdgeId: string | null;
  /** Set while the user is asked whether to draw a large schema. */
  largeSchema: { count: number; answer: (proceed: boolean) => void } | null;

  load: (key: DiagramKey) => Promise<void>;
  reload: () => Promise<void>;
  toggleEdge: (edgeId: string) => void;
  clearSelection: () => void;
  toggleCollapsed: (nodeId: string) => void;
  applyNodeChanges: (changes: NodeChange[]) => void;
  reset: () => void;
}

const INITIAL = {
  loading: true,
  loadError: null,
  nodes: [],
  edges: [],
  tableCount: 0,
  loadedSchema: null,
  selectedEdgeId: null,
  largeSchema: null,
} satisfies Partial<DiagramState>;

// Only the newest load lands, and reset drops every load under way.
const loads = new NewestReply();
let lastKey: DiagramKey | null = null;

export const diagramStore = create<DiagramState>()((set, get) => ({
  ...INITIAL,

  load: async (key) => {
    const owner = loads.ask();
    const asked = currentGeneration();
    const current = () => whenCurrent(owner, asked);
    lastKey = key;
    get().largeSchema?.answer(false);
    set({ loading: true, loadError: null, largeSchema: null });
    if (key.schema === null) return;
    let graph;
    try {
      graph = await api.getSchemaGraph(key.connectionId, key.schema);
    } catch (reason) {
      if (current()) set({ loading: false, loadError: errorText(reason) });
      return;
    }
    if (!current()) return;
    if (graph.tables.length === 0) {
      set({ loading: false, nodes: [], edges: [], tableCount: 0, loadedSchema: key.schema, selectedEdgeId: null });
      return;
    }
    if (graph.tables.length > LARGE_SCHEMA_TABLES) {
      const proceed = await new Promise<boolean>((answer) =>
        set({ largeSchema: { count: graph.tables.length, answer } }),
      );
      if (!current()) return;
      set({ largeSchema: null });
      if (!proceed) {
        set({ loading: false });
        return;
      }
    }
    const diagram = buildDiagram(graph);
    let positions;
    try {
      const aspect = window.innerHeight > 0 ? window.innerWidth / window.innerHeight : FALLBACK_ASPECT;
      positions = wrapWideRows(diagram.layout, await runLayout(diagram.layout), aspect);
    } catch (reason) {
      if (current()) set({ loading: false, loadError: errorText(reason) });
      return;
    }
    if (!current()) return;
    set({
      loading: false,
      nodes: placeNodes(diagram.nodes, positions),
      edges: diagram.edges,
      tableCount: graph.tables.length,
      loadedSchema: key.schema,
      selectedEdgeId: null,
    });
  },

  reload: async () => {
    set({ selectedEdgeId: null });
    if (lastKey) await get().load(lastKey);
  },

  toggleEdge: (edgeId) =>
    set((state) => ({ selectedEdgeId: state.selectedEdgeId === edgeId ? null : edgeId })),
  clearSelection: () => set({ selectedEdgeId: null }),
  toggleCollapsed: (nodeId) =>
    set((state) => ({
      nodes: state.nodes.map((node) =>
        node.id === nodeId ? { ...node, data: { ...node.data, collapsed: !node.data.collapsed } } : node,
      ),
    })),
  applyNodeChanges: (changes) =>
    set((state) => ({ nodes: applyNodeChanges(changes, state.nodes) as DiagramNode[] })),
  reset: () => {
    loads.drop();
    lastKey = null;
    get().largeSchema?.answer(false);
    set({ ...INITIAL });
  },
}));
