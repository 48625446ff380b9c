import type { TreePoint } from './tree';

/** A point as the service names it (snake_case, move index −1-based like a point). */
export interface ServicePoint {
  readonly node_id?: number | null;
  readonly move_index?: number | null;
}

export function pointFromService(record: ServicePoint): TreePoint | null {
  const { node_id: nodeId, move_index: moveIndex } = record;
  if (nodeId === undefined || nodeId === null || moveIndex === undefined || moveIndex === null) return null;
  return { nodeId, moveIndex };
}
